# The fuzz targets and what each one parses with, shared by the libFuzzer build (fuzz/) and the
# replay tests of the normal build (tests/fuzz/). MIRVO_FUZZ_<target>_LIBS are project libraries
# linked whole; MIRVO_FUZZ_<target>_UNITS are single source files of the larger libraries
# (catalogue, order, channel, server) compiled into the target, so that the sanitizer build does
# not have to build those libraries with their curl, Boost and Firebird parts for one parser.
set(MIRVO_FUZZ_TARGETS
  container table_stream ini_list settings_file filter_expression field_expression
  group_tree order_packaging order_file channel_answer supplier_request sql_request)

set(MIRVO_FUZZ_container_LIBS mirvo_securefile mirvo_text)
set(MIRVO_FUZZ_table_stream_LIBS mirvo_tables)
set(MIRVO_FUZZ_ini_list_LIBS mirvo_config mirvo_tables mirvo_securefile)
set(MIRVO_FUZZ_settings_file_LIBS mirvo_config mirvo_tables)
set(MIRVO_FUZZ_filter_expression_LIBS mirvo_tables)
set(MIRVO_FUZZ_field_expression_LIBS mirvo_text)
set(MIRVO_FUZZ_field_expression_UNITS
  src/catalog/field_expression.cpp src/catalog/round_by_mode.cpp)
set(MIRVO_FUZZ_group_tree_LIBS mirvo_config mirvo_securefile mirvo_text)
set(MIRVO_FUZZ_group_tree_UNITS src/catalog/group_tree.cpp)
set(MIRVO_FUZZ_order_packaging_LIBS mirvo_config mirvo_text)
set(MIRVO_FUZZ_order_packaging_UNITS
  src/order/order_packaging.cpp src/order/dealer_price_tools.cpp src/catalog/round_by_mode.cpp)
set(MIRVO_FUZZ_order_file_LIBS mirvo_config mirvo_tables mirvo_securefile mirvo_text)
set(MIRVO_FUZZ_order_file_UNITS
  src/order/order_file.cpp src/catalog/price_tables.cpp src/catalog/round_by_mode.cpp)
set(MIRVO_FUZZ_channel_answer_LIBS mirvo_tables mirvo_securefile mirvo_text ZLIB::ZLIB)
set(MIRVO_FUZZ_channel_answer_UNITS src/channel/wire.cpp)
set(MIRVO_FUZZ_supplier_request_LIBS mirvo_securefile mirvo_text ZLIB::ZLIB)
set(MIRVO_FUZZ_supplier_request_UNITS
  supplier/statements.cpp supplier/sealed_lines.cpp src/channel/wire.cpp)
set(MIRVO_FUZZ_sql_request_LIBS mirvo_securefile mirvo_text)
set(MIRVO_FUZZ_sql_request_UNITS supplier/request_file.cpp)

# Adds the sources, libraries and settings of fuzz target `name` to the executable `target`.
function(mirvo_fuzz_inputs target name)
  set(units)
  foreach(unit ${MIRVO_FUZZ_${name}_UNITS})
    list(APPEND units ${PROJECT_SOURCE_DIR}/${unit})
  endforeach()
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/${name}_fuzz.cpp ${units})
  target_link_libraries(${target} PRIVATE ${MIRVO_FUZZ_${name}_LIBS})
  # "supplier/..." headers and the fuzz helpers.
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/fuzz
                                               ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${target} PRIVATE
    MIRVO_STATEMENTS_FILE="${PROJECT_SOURCE_DIR}/supplier/statements.txt")
endfunction()
