# Text recognition of screen readings.
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract)
target_link_libraries(TolviLinux PUBLIC PkgConfig::TESSERACT)
