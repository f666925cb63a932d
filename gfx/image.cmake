# Texture images: DDS, BMP and JPEG files, block codecs, resampling, mip chains.
# The stb headers are system headers so that their own warnings stay out of -Werror.
set(QUORVANE_STB_DIR /usr/include/stb)

quorvane_pure_library(gfx_image SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/image.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/dds.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/bmp.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/jpeg.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/block_codec.cpp)
target_include_directories(gfx_image SYSTEM PRIVATE ${QUORVANE_STB_DIR})

quorvane_test(gfx_image_test
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/block_codec_test.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/image_files_test.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/image_test.cpp
    LIBS gfx_image)
if(TARGET gfx_image_test)
    target_include_directories(gfx_image_test SYSTEM PRIVATE ${QUORVANE_STB_DIR})
endif()
