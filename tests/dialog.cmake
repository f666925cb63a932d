# The settings dialog of the real program, driven from outside under Wine.
quorvane_test(dialog_test WINDOWS_ONLY SOURCES dialog_test.cpp LIBS settings_store comctl32)
if(TARGET dialog_test)
    add_dependencies(dialog_test Quorvane)
    set_tests_properties(dialog_test PROPERTIES RESOURCE_LOCK quorvane_program)
    # Wine takes the system's UI language from the Unix locale, so the language case runs again
    # in a Russian one (after the first run, so the Wine prefix is never made in Russian). Both
    # take turns with the other tests that start the program (single-instance rule).
    add_test(NAME dialog_test_russian
             COMMAND dialog_test --gtest_brief=1
                     --gtest_filter=SettingsDialog.OpensInTheSystemLanguage)
    set_tests_properties(dialog_test_russian PROPERTIES
        ENVIRONMENT "LC_ALL=ru_RU.UTF-8;LANG=ru_RU.UTF-8;QUORVANE_EXPECT_UI_LANGUAGE=1049"
        DEPENDS dialog_test TIMEOUT 300 RESOURCE_LOCK quorvane_program)
endif()
