# Every dependency is a Debian 12 package installed by scripts/setup.sh.
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(Boost 1.81.0 EXACT CONFIG REQUIRED COMPONENTS url)
find_package(OpenSSL 3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)

# date/tz.h over the system tz database (libdate-tz from libhowardhinnant-date-dev).
find_library(DATE_TZ_LIBRARY NAMES date-tz REQUIRED)
add_library(tidewell_date_tz INTERFACE)
target_link_libraries(tidewell_date_tz INTERFACE ${DATE_TZ_LIBRARY})
target_compile_definitions(tidewell_date_tz INTERFACE USE_OS_TZDB=1)

if(TIDEWELL_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TIDEWELL_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
