# The generated assets (tools/assets) against Wine's D3DX, and their presence in Quorvane.exe.
quorvane_test(assets_peer_test WINDOWS_ONLY SOURCES assets_peer_test.cpp
              LIBS gfx_image gfx_mesh d3d9)
if(TARGET assets_peer_test)
    target_compile_definitions(assets_peer_test PRIVATE
        QUORVANE_ASSETS_DIR="${CMAKE_BINARY_DIR}/assets")
    add_dependencies(assets_peer_test assets Quorvane)
endif()
