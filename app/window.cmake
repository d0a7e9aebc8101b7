# The window, its controls, the themed look and the labels; the program is main.cpp alone.
add_library(brenvik_app STATIC
  accessibility.cpp
  accessibility.h
  fonts.cpp
  fonts.h
  gbk_qstring.cpp
  gbk_qstring.h
  label.cpp
  label.h
  main_window.cpp
  main_window.h
  query_runner.cpp
  posted_calls.cpp
  posted_calls.h
  team_window.cpp
  team_window.h
  settings_dialog.cpp
  settings_dialog.h
  startup_message.cpp
  startup_message.h
  query_runner.h
  theme.cpp
  theme.h
  window_history.cpp
  window_history.h
  window_settings.cpp
  window_settings.h)
add_library(brenvik::app ALIAS brenvik_app)
set_target_properties(brenvik_app PROPERTIES AUTOMOC ON)
target_include_directories(brenvik_app PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(brenvik_app
  PUBLIC Qt6::Widgets brenvik::picturebox brenvik::pictures brenvik::lookup brenvik::net brenvik::text
  PRIVATE brenvik_warnings)

include(GNUInstallDirs)
# --demo opens the sample site from its module (demo/site_module.h), so the libraries the site
# needs load only then. Installed one folder below <libdir>/brenvik: a shared object directly
# in a folder of <libdir> makes the package run ldconfig, which a private module does not need.
add_executable(brenvik main.cpp demo_site.cpp demo_site.h program_files.cpp program_files.h)
target_link_libraries(brenvik PRIVATE brenvik_app ${CMAKE_DL_LIBS} brenvik_warnings)
target_compile_definitions(brenvik PRIVATE BRENVIK_VERSION="${PROJECT_VERSION}"
                                           BRENVIK_DEMO_MODULE_DIR="${CMAKE_INSTALL_LIBDIR}/brenvik/modules")
add_dependencies(brenvik brenvik_demo_site)

# The font aliases travel with the program: beside it in the build tree, in share/ installed.
configure_file(fonts/brenvik-fonts.conf ${CMAKE_CURRENT_BINARY_DIR}/fonts/brenvik-fonts.conf COPYONLY)
install(TARGETS brenvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS brenvik_demo_site LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/brenvik/modules)
install(FILES fonts/brenvik-fonts.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/brenvik)
