# The image-file libraries behind standalone/imageio: libpng, libtiff, OpenEXR and stb
# (Debian: libpng-dev libtiff-dev libopenexr-dev libstb-dev zlib1g-dev).
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)  # the PNG writer deflates the image data itself
find_package(TIFF REQUIRED)
find_package(OpenEXR CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
target_link_libraries(maploom_host PRIVATE PNG::PNG ZLIB::ZLIB TIFF::TIFF OpenEXR::OpenEXR PkgConfig::STB)
