# The main window and the program. chatmend_mainwindow is built on the real
# device layer and backup library; chatmend_mainwindow_fake, the same sources
# on their fakes, is for tests. Only the real one makes the program.
set(CHATMEND_MAINWINDOW_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow.h
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindowflow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindowpages.cpp
)
foreach(variant IN ITEMS "" "_fake")
  add_library(chatmend_mainwindow${variant} STATIC ${CHATMEND_MAINWINDOW_SOURCES})
  # The form class is a base of MainWindow, so users see the generated header.
  target_include_directories(chatmend_mainwindow${variant} PUBLIC ${CMAKE_CURRENT_LIST_DIR}
    ${CMAKE_CURRENT_BINARY_DIR}/chatmend_mainwindow${variant}_autogen/include)
  target_link_libraries(chatmend_mainwindow${variant} PUBLIC
    chatmend_recordpages chatmend_pages chatmend_common chatmend_catalogue
    chatmend_device${variant} chatmend_devicebackup${variant} chatmend_engine Qt5::Widgets)
endforeach()

add_executable(chatmend ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(chatmend PRIVATE chatmend_mainwindow)
