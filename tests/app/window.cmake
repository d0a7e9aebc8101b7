# The window's tests; the created event is tried against a loopback server.
if(NOT TARGET PkgConfig::CPP_HTTPLIB)
  pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
brenvik_add_qttest(window_tests
  SOURCES window_test.cpp
  LIBS brenvik::app brenvik::test_support PkgConfig::CPP_HTTPLIB)

# The window's fonts against the fontconfig file that ships with the program.
brenvik_add_qttest(fonts_test SOURCES fonts_test.cpp LIBS brenvik::app)
target_compile_definitions(fonts_test PRIVATE BRENVIK_FONTS_CONF="${PROJECT_SOURCE_DIR}/app/fonts/brenvik-fonts.conf")

# The window as screen readers see it, names refused before sending, a refused connection.
brenvik_add_qttest(window_access_test SOURCES window_access_test.cpp LIBS brenvik::app brenvik::test_support)

# The settings: the first launch's note, the right click's menu, the dialog by objectName.
brenvik_add_qttest(window_settings_test SOURCES window_settings_test.cpp LIBS brenvik::app brenvik::demo brenvik::test_support)

# The history and the record: the suggestion list by key, the last server, the clipboard.
brenvik_add_qttest(window_history_test SOURCES window_history_test.cpp LIBS brenvik::app brenvik::demo brenvik::test_support)

# The team view against the sample site, its controls by objectName.
brenvik_add_qttest(team_window_test SOURCES team_window_test.cpp LIBS brenvik::app brenvik::demo brenvik::test_support)
