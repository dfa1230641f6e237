# Device detection, the connected device's properties and the model-name tables.
# chatmend_device is built on the real device layer; chatmend_device_fake, the
# same sources on the fake layer, is for unit tests.
set(CHATMEND_DEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/modelnames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modelnames.h
  ${CMAKE_CURRENT_LIST_DIR}/androidvendor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/androidvendor.h
  ${CMAKE_CURRENT_LIST_DIR}/iosconnect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iosconnect.h
  ${CMAKE_CURRENT_LIST_DIR}/connectcallback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connectcallback.h
  ${CMAKE_CURRENT_LIST_DIR}/detectUsb/idetectusb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detectUsb/idetectusb.h
  ${CMAKE_CURRENT_LIST_DIR}/detectUsb/detectios.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detectUsb/detectios.h
  ${CMAKE_CURRENT_LIST_DIR}/detectUsb/detectusbfactor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detectUsb/detectusbfactor.h
  ${CMAKE_SOURCE_DIR}/src/SingleiPhoneInfo.cpp
  ${CMAKE_SOURCE_DIR}/src/SingleiPhoneInfo.h
)
foreach(variant IN ITEMS "" "_fake")
  add_library(chatmend_device${variant} STATIC ${CHATMEND_DEVICE_SOURCES})
  target_include_directories(chatmend_device${variant} PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(chatmend_device${variant} PUBLIC Qt5::Core chatmend_base platform_plist platform_mobiledevice${variant})
endforeach()
