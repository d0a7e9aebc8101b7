# The picture-box widget: the shared decoders' pixels (pictures/) drawn with Qt, and Qt's own
# readers for BMP, ICO and CUR after the shared bounds.
add_library(brenvik_picturebox STATIC
  picture_box.cpp
  picture_box.h)
add_library(brenvik::picturebox ALIAS brenvik_picturebox)
set_target_properties(brenvik_picturebox PROPERTIES AUTOMOC ON)
target_include_directories(brenvik_picturebox PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(brenvik_picturebox
  PUBLIC Qt6::Widgets brenvik::pictures brenvik::text
  PRIVATE brenvik_warnings)
