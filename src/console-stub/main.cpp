// The console program's entry: it ignores its arguments and succeeds.
int main(int /*argc*/, char** /*argv*/) {
    return 0;
}
