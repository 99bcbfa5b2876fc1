sszek_test_folder(text sszek_runtime)
