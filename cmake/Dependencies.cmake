# Third-party libraries, found once for the whole tree. scripts/install-deps
# installs the Debian packages behind them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(LibXml2 REQUIRED)
find_package(CURL REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)

pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(GDKPIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(LIBICAL REQUIRED IMPORTED_TARGET libical)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)
# The web view's page scripts: the engine's single-file source that Debian's
# duktape-dev installs, compiled here with the interrupt check that ends a
# script at its deadline (the packaged library is built without it). The
# source and header are copied into the build tree next to a config header
# that is the installed one plus that check; the check itself is the page
# host's (pageScriptTimedOut in platform/ui/PageHost.cpp).
set(CORVELA_DUKTAPE_SOURCE_DIR /usr/share/duktape CACHE PATH "Where duktape-dev installs the engine's source")
foreach(file duktape.c duktape.h duk_config.h)
  if(NOT EXISTS ${CORVELA_DUKTAPE_SOURCE_DIR}/${file})
    message(FATAL_ERROR "${CORVELA_DUKTAPE_SOURCE_DIR}/${file} is missing: install duktape-dev (scripts/install-deps)")
  endif()
endforeach()
set(CORVELA_DUKTAPE_DIR ${CMAKE_BINARY_DIR}/duktape)
configure_file(${CORVELA_DUKTAPE_SOURCE_DIR}/duktape.c ${CORVELA_DUKTAPE_DIR}/duktape.c COPYONLY)
configure_file(${CORVELA_DUKTAPE_SOURCE_DIR}/duktape.h ${CORVELA_DUKTAPE_DIR}/duktape.h COPYONLY)
file(READ ${CORVELA_DUKTAPE_SOURCE_DIR}/duk_config.h corvela_duk_config)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CORVELA_DUKTAPE_SOURCE_DIR}/duk_config.h)
string(FIND "${corvela_duk_config}" "#endif  /* DUK_CONFIG_H_INCLUDED */" corvela_duk_config_end REVERSE)
if(corvela_duk_config_end EQUAL -1)
  message(FATAL_ERROR "${CORVELA_DUKTAPE_SOURCE_DIR}/duk_config.h: unexpected layout")
endif()
string(SUBSTRING "${corvela_duk_config}" 0 ${corvela_duk_config_end} corvela_duk_config_head)
string(SUBSTRING "${corvela_duk_config}" ${corvela_duk_config_end} -1 corvela_duk_config_tail)
set(corvela_duk_config_added [=[
/* Added by the build: scripts can be ended from outside. */
#define DUK_USE_INTERRUPT_COUNTER
#if defined(__cplusplus)
extern "C" {
#endif
duk_bool_t pageScriptTimedOut(void *udata);
#if defined(__cplusplus)
}
#endif
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) pageScriptTimedOut((udata))
]=])
file(WRITE ${CORVELA_DUKTAPE_DIR}/duk_config.h.new
  "${corvela_duk_config_head}${corvela_duk_config_added}${corvela_duk_config_tail}")
configure_file(${CORVELA_DUKTAPE_DIR}/duk_config.h.new ${CORVELA_DUKTAPE_DIR}/duk_config.h COPYONLY)
add_library(duktape_engine STATIC ${CORVELA_DUKTAPE_DIR}/duktape.c)
target_include_directories(duktape_engine BEFORE PUBLIC ${CORVELA_DUKTAPE_DIR})
# Third-party code: its warnings are not ours, nor its undefined-behaviour
# reports (the sanitized build would abort on them).
target_compile_options(duktape_engine PRIVATE -w -fno-sanitize=undefined)
set_target_properties(duktape_engine PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(duktape_engine PUBLIC m)

# Standalone Asio is header-only.
add_library(asio INTERFACE)
target_compile_definitions(asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED ASIO_DISABLE_STD_ALIGNED_ALLOC)
# Asio looks for clang's old coroutine header only; clang's C++20 coroutines
# with the standard header serve it as well (the fuzz build uses clang).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_definitions(asio INTERFACE ASIO_HAS_CO_AWAIT=1)
endif()
target_link_libraries(asio INTERFACE Threads::Threads)
