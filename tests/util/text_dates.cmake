kex_add_test(util_text_dates_tests LABELS unit SOURCES
  amount_words_test.cc
  date_functions_test.cc
  date_value_procedures_test.cc
  number_functions_test.cc
  periods_test.cc
  scrambler_test.cc
  text_functions_test.cc
  text_number_procedures_test.cc
  value_functions_test.cc
  xml_cleanup_test.cc
)
