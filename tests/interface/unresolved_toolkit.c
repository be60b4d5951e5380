/* A toolkit library that cannot be loaded: its ENopen needs a function that
   no library defines, so the loader refuses it with "undefined symbol", as
   it refuses a real EPANET build linked against a libm that is missing. */
extern int velmo_test_function_nobody_defines(void);

__attribute__((visibility("default"))) int ENopen(const char* a, const char* b, const char* c) {
  (void)a;
  (void)b;
  (void)c;
  return velmo_test_function_nobody_defines();
}
