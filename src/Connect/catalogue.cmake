# The catalogue of the iTunes backups on this computer and the thread that
# scans for them, with the property-list helpers.
add_library(chatmend_catalogue STATIC
  ${CMAKE_CURRENT_LIST_DIR}/qdevicemgr.h
  ${CMAKE_CURRENT_LIST_DIR}/qdevicemgr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/itunesrecoverythread.h
  ${CMAKE_CURRENT_LIST_DIR}/itunesrecoverythread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parseplist.h
  ${CMAKE_CURRENT_LIST_DIR}/parseplist.cpp
)
target_include_directories(chatmend_catalogue PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(chatmend_catalogue PUBLIC Qt5::Core platform_plist chatmend_base)
