# Plug-in modules for the tests, and minizip for the archives the tests make.
set(plugin_module_dir ${TARNWICK_TEST_DIR}/plugin_modules)
function(core_test_plugin_module name contracts)
  add_library(${name} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/plugins/TestPluginModule.cpp)
  tarnwick_code(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/program/core_library/include)
  target_link_libraries(${name} PRIVATE tarnwick_platform)
  target_compile_definitions(${name} PRIVATE
    TARNWICK_CONTRACT_DOMAIN="${TARNWICK_CONTRACT_DOMAIN}"
    TEST_MODULE_NAME="${name}" TEST_MODULE_CONTRACTS=${contracts})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".yx"
    LIBRARY_OUTPUT_DIRECTORY ${plugin_module_dir} BUILD_RPATH "${TARNWICK_BIN_DIR}")
  add_dependencies(core_services_tests ${name})
endfunction()
core_test_plugin_module(BesidePlugins
  "MakeContract(\"BesidePlugin\"),MakeContract(\"SharedPlugin\"),MakeContract(\"ThemeManager\"),\"besideplugins.yx\",\"Mixed.Yx.Plugin\"")
core_test_plugin_module(UserPlugins
  "MakeContract(\"UserPlugin\"),MakeContract(\"SharedPlugin\"),MakeContract(\"NullPlugin\")")
target_compile_definitions(core_services_tests PRIVATE PLUGIN_MODULE_DIR="${plugin_module_dir}")

target_link_libraries(core_services_tests PRIVATE PkgConfig::TARNWICK_MINIZIP)
