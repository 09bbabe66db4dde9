# Where an installed Velmora keeps its files (GNU layout; the Debian package puts it under /usr):
#   <libexecdir>/velmora/Velmora   the program, under the same name as in a build or a portable copy
#   <bindir>/velmora              the command, a relative link to the program
#   <datadir>/velmora/help        the help page
# The program finds its shared folder relative to its own directory, so the prefix may change at install.
include(GNUInstallDirs)
set(VELMORA_INSTALL_PROGRAMDIR ${CMAKE_INSTALL_LIBEXECDIR}/velmora)
set(VELMORA_INSTALL_SHAREDDIR ${CMAKE_INSTALL_DATADIR}/velmora)
file(RELATIVE_PATH VELMORA_SHARED_RELATIVE ${CMAKE_INSTALL_FULL_LIBEXECDIR}/velmora ${CMAKE_INSTALL_FULL_DATADIR}/velmora)
file(RELATIVE_PATH VELMORA_COMMAND_TARGET ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/velmora/Velmora)
# The desktop entry, the icon and the AppStream component share this name.
set(VELMORA_APP_ID hu.velmora.Velmora)
