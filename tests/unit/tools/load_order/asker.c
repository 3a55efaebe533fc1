/* Imports the shared question. */
int shared_answer(void);
int ask(void) { return shared_answer(); }
