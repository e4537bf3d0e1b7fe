# GoogleTest from Debian's sources, built with our toolchain; tests run under Wine.
enable_testing()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# add_wine_test(<name> SOURCES ... [LIBS ...] [DEPENDS ...] [LOCKS ...])
# One CTest test per GoogleTest program, judged by run-gtest.sh (exit code and summary).
# LOCKS names shared state the program changes (for example client_registry, the vault
# client's registry keys), so that CTest never runs two such programs at once. A program whose
# code loads the client's libraries from the installation those keys name (the add-ins' texts
# and message boxes, the libraries' own tests) takes client_registry as well: it would otherwise
# load the libraries of another program's installation, which that program then removes.
function(add_wine_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;DEPENDS;LOCKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock ${ARG_LIBS})
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  add_test(NAME ${name}
           COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/run-gtest.sh $<TARGET_FILE:${name}>)
  if(ARG_LOCKS)
    list(REMOVE_DUPLICATES ARG_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${ARG_LOCKS}")
  endif()
endfunction()

# add_folder_library(<name> [LIBS ...]): a static library of the folder's *.cpp files (an
# interface library while it has none), with the folder on its include path, and one test
# program <name>_tests of tests/*.cpp when there are any.
function(add_folder_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;TEST_LIBS;LOCKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(test_sources)
    add_wine_test(${name}_tests SOURCES ${test_sources} LIBS ${name} ${ARG_TEST_LIBS} LOCKS ${ARG_LOCKS})
  endif()
endfunction()
