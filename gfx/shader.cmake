# Direct3D 9 shader assembler (vs_1_1, ps_2_0): pure code, tested natively and under Wine.
quorvane_pure_library(gfx_shader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/shader_assembler.cpp)
quorvane_test(shader_assembler_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/shader_assembler_test.cpp
    LIBS gfx_shader)
