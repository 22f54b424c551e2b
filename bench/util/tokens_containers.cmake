# The XML text scanners on large texts and the tokenizer against a plain split.
kex_add_bench(bench_tokens_scanners SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_tokens_scanners.cc)
