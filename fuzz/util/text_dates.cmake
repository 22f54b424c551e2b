kex_add_fuzz(fuzz_xcast_text SOURCES xcast_text_fuzz.cc)
kex_add_fuzz(fuzz_word_wrap SOURCES word_wrap_fuzz.cc)
kex_add_fuzz(fuzz_xtransform SOURCES xtransform_fuzz.cc)
kex_add_fuzz(fuzz_xml_cleanup SOURCES xml_cleanup_fuzz.cc)
