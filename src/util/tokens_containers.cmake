# Tokenizers, ranges, XML text scanners and the container objects.
target_sources(kex PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/array.cc
  ${CMAKE_CURRENT_LIST_DIR}/array_procedures.cc
  ${CMAKE_CURRENT_LIST_DIR}/collection.cc
  ${CMAKE_CURRENT_LIST_DIR}/container_procedures.cc
  ${CMAKE_CURRENT_LIST_DIR}/kex_array.cc
  ${CMAKE_CURRENT_LIST_DIR}/kex_range.cc
  ${CMAKE_CURRENT_LIST_DIR}/stack.cc
  ${CMAKE_CURRENT_LIST_DIR}/string_tokenizer.cc
  ${CMAKE_CURRENT_LIST_DIR}/token_procedures.cc
  ${CMAKE_CURRENT_LIST_DIR}/value_compare.cc
  ${CMAKE_CURRENT_LIST_DIR}/value_grid.cc
  ${CMAKE_CURRENT_LIST_DIR}/value_text.cc
  ${CMAKE_CURRENT_LIST_DIR}/xml_scanners.cc)
