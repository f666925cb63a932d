# audio_player_bench: renders every corpus module to its loop point with the project's player and
# with Debian's libopenmpt, and prints seconds of audio per CPU second for both. A measuring tool
# for the host build only: libopenmpt is linked here and nowhere else.
if(NOT QUORVANE_WINDOWS)
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
        pkg_check_modules(QUORVANE_OPENMPT QUIET IMPORTED_TARGET libopenmpt)
    endif()
    if(QUORVANE_OPENMPT_FOUND)
        if(NOT DEFINED QUORVANE_MODULE_CORPUS)
            set(QUORVANE_MODULE_CORPUS "/work/shared/corpus/modules" CACHE PATH
                "Folder of real tracker modules the loader and player tests read")
        endif()
        add_executable(audio_player_bench ${CMAKE_CURRENT_LIST_DIR}/player_bench.cpp)
        target_link_libraries(audio_player_bench PRIVATE audio_loaders audio_player
                              PkgConfig::QUORVANE_OPENMPT)
        target_compile_definitions(audio_player_bench PRIVATE
            QUORVANE_MODULE_CORPUS="${QUORVANE_MODULE_CORPUS}")
        quorvane_warnings(audio_player_bench)
    endif()
endif()
