# Load benchmarks: the scene's start-up textures and meshes, natively through the pure pipeline
# (Google Benchmark) and under Wine through the device layer beside Wine's D3DX. Measuring
# tools, not tests and not part of the product.
if(NOT DEFINED QUORVANE_STB_DIR)
    set(QUORVANE_STB_DIR /usr/include/stb)
endif()

# The inputs both benchmarks load, made in memory.
quorvane_pure_library(gfx_bench_inputs
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_inputs.cpp
    DEPENDS gfx_image gfx_mesh)
target_include_directories(gfx_bench_inputs SYSTEM PRIVATE ${QUORVANE_STB_DIR})

if(NOT QUORVANE_WINDOWS)
    find_package(benchmark QUIET)
    if(benchmark_FOUND)
        add_executable(texture_bench ${CMAKE_CURRENT_SOURCE_DIR}/texture_bench.cpp)
        target_link_libraries(texture_bench PRIVATE gfx_bench_inputs benchmark::benchmark)
        quorvane_warnings(texture_bench)
    endif()
elseif(TARGET gfx_device)
    # Links d3d9 directly and loads d3dx9_43.dll by name: allowed in a measuring tool only.
    add_executable(texture_wine_bench ${CMAKE_CURRENT_SOURCE_DIR}/texture_wine_bench.cpp)
    target_link_libraries(texture_wine_bench PRIVATE gfx_bench_inputs gfx_device d3d9)
    target_compile_definitions(texture_wine_bench PRIVATE
        WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)
    quorvane_warnings(texture_wine_bench)
endif()
