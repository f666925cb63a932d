# Cross-checks of the helper layer against Wine's D3DX 9 library (d3dx9_43.dll in the Wine
# prefix), on a real Direct3D 9 device where one is needed. Test executables only; the D3DX
# functions are found by name at run time, so nothing links against D3DX.
set(QUORVANE_STB_INCLUDE /usr/include/stb)

# Every program text the project ships, assembled by both assemblers section by section.
file(GLOB QUORVANE_SHADER_TEXT_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/planet/*.asm)
set(QUORVANE_SHADER_TEXTS "${QUORVANE_SHADER_TEXT_FILES}" CACHE STRING
    "Shader program texts (';'-separated paths) the assembler peer test checks")

quorvane_test(mesh_peer_test WINDOWS_ONLY SOURCES mesh_peer_test.cpp LIBS gfx_mesh d3d9)

quorvane_test(shader_peer_test WINDOWS_ONLY SOURCES shader_peer_test.cpp LIBS gfx_shader)
if(TARGET shader_peer_test)
    # A list cannot pass through a definition as it is: ';' would split it.
    string(REPLACE ";" "|" QUORVANE_SHADER_TEXT_LIST "${QUORVANE_SHADER_TEXTS}")
    target_compile_definitions(shader_peer_test PRIVATE
        "QUORVANE_SHADER_TEXTS=\"${QUORVANE_SHADER_TEXT_LIST}\"")
endif()

quorvane_test(image_peer_test WINDOWS_ONLY SOURCES image_peer_test.cpp LIBS gfx_image d3d9)
if(TARGET image_peer_test)
    # stb_image_write makes the JPEG inputs; a system include keeps its warnings out of -Werror.
    target_include_directories(image_peer_test SYSTEM PRIVATE ${QUORVANE_STB_INCLUDE})
endif()
