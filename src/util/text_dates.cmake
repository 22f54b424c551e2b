# Amounts in words, dates and periods, text and number functions.
target_sources(kex PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/amount_words.cc
  ${CMAKE_CURRENT_LIST_DIR}/date_functions.cc
  ${CMAKE_CURRENT_LIST_DIR}/number_functions.cc
  ${CMAKE_CURRENT_LIST_DIR}/periods.cc
  ${CMAKE_CURRENT_LIST_DIR}/questions.cc
  ${CMAKE_CURRENT_LIST_DIR}/scrambler.cc
  ${CMAKE_CURRENT_LIST_DIR}/text_dates_procedures.cc
  ${CMAKE_CURRENT_LIST_DIR}/text_functions.cc
  ${CMAKE_CURRENT_LIST_DIR}/value_functions.cc
  ${CMAKE_CURRENT_LIST_DIR}/xml_cleanup.cc
)
