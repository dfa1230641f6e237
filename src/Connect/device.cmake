# Device detection, the connected device's properties and the model-name tables.
add_library(chatmend_device STATIC
  ${CMAKE_CURRENT_LIST_DIR}/modelnames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modelnames.h
  ${CMAKE_CURRENT_LIST_DIR}/androidvendor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/androidvendor.h
)
target_include_directories(chatmend_device PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(chatmend_device PUBLIC Qt5::Core)
