// The empty program each library is linked into whole (cmake/LinkAlone.cmake).
int main()
{
    return 0;
}
