// What the build hands the page.
interface ImportMetaEnv {
  /** The CMake project version. */
  readonly TOLVANE_VERSION: string;
}
