/* Defines one int, zero at start, and no function. */
int BundleEmpty;
