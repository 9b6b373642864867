# The X11 workspace and screen capture talk to the X server through XCB.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-res)
target_link_libraries(TolviLinux PUBLIC PkgConfig::XCB)
