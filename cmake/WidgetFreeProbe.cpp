// Linked with one widget-free library as a whole and only the Qt modules it may
// use: that the link succeeds is the check (see WidgetFree.cmake).

int main()
{
    return 0;
}
