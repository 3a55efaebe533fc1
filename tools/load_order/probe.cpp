// Linked with the libraries the application links, and nothing else: the dynamic
// loader binds their symbols as it does for the application, and the program ends.
int main() { return 0; }
