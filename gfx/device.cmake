# The device side of the helper layer: textures, meshes and shaders created on a Direct3D 9
# device from the program's resources. Windows only; the device's methods are reached through
# its interface, so nothing here links against d3d9.
quorvane_windows_library(gfx_device
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/texture.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/mesh.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/shader_resource.cpp
    DEPENDS gfx_resource gfx_image gfx_mesh gfx_shader)

quorvane_test(gfx_device_test WINDOWS_ONLY
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/device_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/device_test.rc
    LIBS gfx_device d3d9)

# The error paths of texture creation, against the recording double of the device.
quorvane_test(gfx_texture_error_test WINDOWS_ONLY
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/texture_error_test.cpp ${QUORVANE_ROOT}/tests/d3d9_double.c
    LIBS gfx_device)
