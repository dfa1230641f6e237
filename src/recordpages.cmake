# The record pages: the table models, the chat and contact pages with their
# export, and the contact card.
add_library(chatmend_recordpages STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/qrecovermodel.h ${CMAKE_CURRENT_SOURCE_DIR}/qrecovermodel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qpagedlistview.h ${CMAKE_CURRENT_SOURCE_DIR}/qpagedlistview.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qrecordpages.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qpagedlistview_export.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/contactinfowidget.h ${CMAKE_CURRENT_SOURCE_DIR}/contactinfowidget.cpp
)
# The form classes are bases of public classes, so users see the generated headers too.
target_include_directories(chatmend_recordpages PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
  ${CMAKE_CURRENT_BINARY_DIR}/chatmend_recordpages_autogen/include)
target_link_libraries(chatmend_recordpages PUBLIC chatmend_common chatmend_engine chatmend_export
  chatmend_flow Qt5::Widgets)
