/* Succeeds when the question is answered by the library that answers it in the
 * default link order. */
int ask(void);
int main(void) { return ask() == 1 ? 0 : 1; }
