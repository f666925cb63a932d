# The Windows side of the audio library: QuorvaneAudio.dll, a waveOut output fed by its own
# thread, exporting the entry points of audio/win/audio_api.h by exact name (the .def file
# lists them undecorated). The toolchain links the C and C++ runtimes in statically, so the DLL
# imports system DLLs only and can travel alone inside the program's resources.
if(NOT QUORVANE_WINDOWS)
    return()
endif()

add_library(quorvane_audio_dll SHARED
    ${CMAKE_CURRENT_LIST_DIR}/win/audio_dll.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win/wave_output.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win/QuorvaneAudio.def)
target_include_directories(quorvane_audio_dll PRIVATE ${QUORVANE_ROOT})
target_compile_definitions(quorvane_audio_dll PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)
target_link_libraries(quorvane_audio_dll PRIVATE audio_loaders audio_player winmm)
# Carried as a resource inside the program: stripped outside debug builds to keep it small.
target_link_options(quorvane_audio_dll PRIVATE -static -static-libgcc -static-libstdc++
                    $<$<NOT:$<CONFIG:Debug>>:-s>)
set_target_properties(quorvane_audio_dll PROPERTIES OUTPUT_NAME QuorvaneAudio PREFIX ""
                      SUFFIX .dll)
quorvane_warnings(quorvane_audio_dll)
# Where the built DLL lands (the runtime folder, beside the programs and tests that load it).
set(QUORVANE_AUDIO_DLL ${CMAKE_BINARY_DIR}/bin/QuorvaneAudio.dll CACHE INTERNAL "")

# Loads the built DLL as the program does and drives it: exports, output, volume, music, release.
quorvane_test(audio_dll_test WINDOWS_ONLY SOURCES ${CMAKE_CURRENT_LIST_DIR}/win/audio_dll_test.cpp
              LIBS winmm)
add_dependencies(audio_dll_test quorvane_audio_dll)
target_compile_definitions(audio_dll_test PRIVATE
    QUORVANE_MODULE_CORPUS="${QUORVANE_MODULE_CORPUS}")

# The output object on its own: a feeder that never comes back from its render call must not
# hang Close.
quorvane_test(wave_output_test WINDOWS_ONLY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/win/wave_output_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/win/wave_output.cpp
    LIBS winmm)
