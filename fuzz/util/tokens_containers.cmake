# One libFuzzer target per scanner of outside text.
foreach(what tokenizer range gettoken getvalue getenvtoken getouttoken getnexttoken getintoken getdepth)
  kex_add_fuzz(fuzz_${what} SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_${what}.cc)
endforeach()
