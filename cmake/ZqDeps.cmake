# Every third-party library comes from Debian's packages (tools/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto SSL)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(pugixml REQUIRED)
find_package(Protobuf REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(glm REQUIRED)
find_package(utf8cpp REQUIRED)
# Qhull (reentrant), for comparisons only: the tests check the Voronoi
# generator's diagram against its Delaunay facets.
find_package(Qhull REQUIRED)
# CGAL (header-only, over GMP and MPFR): the Voronoi read-out's exact
# in-circle test and the Delaunay triangulation its completeness check counts.
find_package(CGAL REQUIRED)

pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(BULLET REQUIRED bullet)
# Audio: OpenAL Soft mixes, libsndfile decodes WAV, Ogg Vorbis and FLAC.
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
# libvorbis and libogg (libsndfile's own Vorbis decoder) check an Ogg clip's
# headers before libsndfile opens it.
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbis ogg)
# Text: FreeType loads faces and draws glyphs, HarfBuzz shapes, ICU breaks lines.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
# Drawing: OpenGL ES 3 through EGL (Mesa's surfaceless platform).
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)

# Bullet: its collision world (queries, triggers), its dynamics world (rigid
# bodies) and its maths; its headers are system headers to our warnings.
add_library(zq_bullet INTERFACE)
target_include_directories(zq_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(zq_bullet INTERFACE BulletDynamics BulletCollision LinearMath)

# Recast (navigation mesh building) and Detour (its queries), Debian's librecast-dev.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(RECAST_LIBRARY Recast REQUIRED)
find_library(DETOUR_LIBRARY Detour REQUIRED)
add_library(zq_recast INTERFACE)
target_include_directories(zq_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(zq_recast INTERFACE ${RECAST_LIBRARY} ${DETOUR_LIBRARY})

# The Debian Lua modules are linked by file name: their pkg-config files would
# pull in the reference Lua 5.1 library, whose symbols must not meet LuaJIT's.
add_library(zq_lua_modules INTERFACE)
target_link_libraries(zq_lua_modules INTERFACE
  -l:liblua5.1-lpeg.so -l:liblua5.1-cjson.so -l:liblua5.1-socket.so)

# asio (standalone) is header-only; Debian builds cpp-httplib as a shared
# library (libcpp-httplib.so), so its target links that library.
add_library(zq_asio INTERFACE)
target_compile_definitions(zq_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(zq_asio INTERFACE Threads::Threads)
add_library(zq_httplib INTERFACE)
target_link_libraries(zq_httplib INTERFACE Threads::Threads cpp-httplib)
