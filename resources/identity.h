/* Who makes the programs and what they are called, in one place: the programs' version
   resources (resources/program.rc) and the installer's (tools/release.sh hands these to
   makensis) name the same company and product, and a code-signing certificate's subject
   should match them. */
#ifndef QUORVANE_IDENTITY_H
#define QUORVANE_IDENTITY_H

#define QUORVANE_COMPANY "Tessquill Interactive"
#define QUORVANE_PRODUCT "Quorvane Screensaver"
#define QUORVANE_COPYRIGHT "Copyright (C) 2026 Tessquill Interactive"

#endif
