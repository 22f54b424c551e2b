# Tokenizers, ranges, XML text scanners and the container objects.
kex_add_test(util_tokens_containers_tests LABELS unit SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/array_test.cc
  ${CMAKE_CURRENT_LIST_DIR}/containers_test.cc
  ${CMAKE_CURRENT_LIST_DIR}/kex_range_test.cc
  ${CMAKE_CURRENT_LIST_DIR}/string_tokenizer_test.cc
  ${CMAKE_CURRENT_LIST_DIR}/value_text_test.cc
  ${CMAKE_CURRENT_LIST_DIR}/xml_scanners_test.cc)
