# What phone play builds on: Asio and Beast, header-only from Boost, and the
# qrcodegen library through its pkg-config file.
#   zunpoko_asio: Boost's headers, threads and, on Windows, Winsock
#   zunpoko_qrcodegen: the QR code library
# nlohmann's JSON (nlohmann_json::nlohmann_json): the phones' messages.
# Found here once, for the product and its tests alike.
# Qt Network: the join window's list of the computer's addresses.
find_package(Qt6 REQUIRED COMPONENTS Network)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.2 REQUIRED)
# Header-only: no Boost library is looked for or linked.
find_package(Boost 1.74 REQUIRED)
add_library(zunpoko_asio INTERFACE)
target_link_libraries(zunpoko_asio INTERFACE Boost::headers Threads::Threads)
target_compile_definitions(zunpoko_asio INTERFACE BOOST_ASIO_NO_DEPRECATED)
if(WIN32)
    # Windows 10, the oldest that Qt 6 runs on.
    target_compile_definitions(zunpoko_asio INTERFACE _WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX)
    target_link_libraries(zunpoko_asio INTERFACE ws2_32 mswsock)
endif()

if(CMAKE_CROSSCOMPILING)
    # pkg-config reads only the .pc files of the roots the build looks in,
    # never the build machine's own.
    set(pkg_config_dirs)
    foreach(root IN LISTS CMAKE_FIND_ROOT_PATH)
        list(APPEND pkg_config_dirs ${root}/lib/pkgconfig)
    endforeach()
    list(JOIN pkg_config_dirs ":" pkg_config_dirs)
    set(ENV{PKG_CONFIG_LIBDIR} "${pkg_config_dirs}")
    set(ENV{PKG_CONFIG_PATH} "")
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(qrcodegencpp REQUIRED IMPORTED_TARGET qrcodegencpp)
add_library(zunpoko_qrcodegen INTERFACE)
target_link_libraries(zunpoko_qrcodegen INTERFACE PkgConfig::qrcodegencpp)
