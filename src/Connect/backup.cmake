# The device backup. chatmend_mb2 is the mobilebackup2 client;
# platform_backuplib, the stand-in for the backup library (its calls are
# platform/backuplib/backuplib.h), runs on it; chatmend_devicebackup drives
# the backup library for the main window (g_DeviceBackup).
# The *_fake variants are built on the fake device layer and the fake
# backup library, for tests.
set(CHATMEND_MB2_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DeviceBackup/ibackup.h
  ${CMAKE_CURRENT_LIST_DIR}/DeviceBackup/backuppaths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceBackup/backuppaths.h
  ${CMAKE_CURRENT_LIST_DIR}/DeviceBackup/mb2link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceBackup/mb2link.h
  ${CMAKE_CURRENT_LIST_DIR}/DeviceBackup/mb2loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceBackup/mb2loop.h
  ${CMAKE_CURRENT_LIST_DIR}/DeviceBackup/filemanager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceBackup/filemanager.h
  ${CMAKE_CURRENT_LIST_DIR}/DeviceBackup/DeviceBackup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceBackup/DeviceBackup.h
)
foreach(variant IN ITEMS "" "_fake")
  add_library(chatmend_mb2${variant} STATIC ${CHATMEND_MB2_SOURCES})
  target_include_directories(chatmend_mb2${variant} PUBLIC ${CMAKE_CURRENT_LIST_DIR}/DeviceBackup)
  target_link_libraries(chatmend_mb2${variant} PUBLIC chatmend_device${variant} chatmend_base platform_plist Threads::Threads)
endforeach()

add_library(platform_backuplib STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DeviceBackup/backuplib.cpp
  ${CMAKE_SOURCE_DIR}/platform/backuplib/backuplib.h
)
target_include_directories(platform_backuplib PUBLIC ${CMAKE_SOURCE_DIR}/platform/backuplib)
target_link_libraries(platform_backuplib PRIVATE chatmend_mb2 chatmend_base)

set(CHATMEND_DEVICEBACKUP_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DeviceBackup/cdevicebackupuselib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceBackup/cdevicebackupuselib.h
)
foreach(variant IN ITEMS "" "_fake")
  add_library(chatmend_devicebackup${variant} STATIC ${CHATMEND_DEVICEBACKUP_SOURCES})
  target_include_directories(chatmend_devicebackup${variant} PUBLIC ${CMAKE_CURRENT_LIST_DIR}/DeviceBackup)
  target_link_libraries(chatmend_devicebackup${variant} PUBLIC platform_backuplib${variant} chatmend_base)
endforeach()
