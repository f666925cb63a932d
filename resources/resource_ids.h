/* Every resource id of the programs, in one place. Read by the resource scripts (through the
   resource compiler's C preprocessor), by the code that loads the resources, by the asset
   generator and by the tests; plain #defines for that reason. The programs load all of them
   by number from their own module. */
#ifndef QUORVANE_RESOURCE_IDS_H
#define QUORVANE_RESOURCE_IDS_H

/* The program icon, and the settings dialog's templates and picture. */
#define IDI_PROGRAM 101
#define IDD_SETTINGS_ENGLISH 101
#define IDD_SETTINGS_RUSSIAN 323
#define IDB_DIALOG_PICTURE 110

/* The settings dialog's controls, the same in both templates. */
#define IDC_HOME_PAGE 1000
#define IDC_OK 1007
#define IDC_CANCEL 1009
#define IDC_PLAY_MUSIC 1015
#define IDC_VOLUME 1035
#define IDC_EXIT_ON_MOUSE 1036
#define IDC_PICTURE 1045
#define IDC_ANTIALIASING 1051
#define IDC_ALL_DISPLAYS 1052

/* The picture painted in the Display Properties preview: one per program. */
#define IDB_PREVIEW_STUB 246
#define IDB_PREVIEW_MAIN 247

/* The loading screen: the six-segment bar and the splash picture. */
#define IDR_LOADING_BAR 234
#define IDR_SPLASH 235

/* The sun: halo, long and short rays, disc. */
#define IDR_SUN_HALO 360
#define IDR_SUN_LONG_RAYS 361
#define IDR_SUN_SHORT_RAYS 362
#define IDR_SUN_DISC 363

/* The sixteen flare element pictures by texture slot: slots 6-15 are 380-389, 0-5 are 390-395. */
#define IDR_FLARE_SLOT_0 390
#define IDR_FLARE_SLOT_1 391
#define IDR_FLARE_SLOT_2 392
#define IDR_FLARE_SLOT_3 393
#define IDR_FLARE_SLOT_4 394
#define IDR_FLARE_SLOT_5 395
#define IDR_FLARE_SLOT_6 380
#define IDR_FLARE_SLOT_7 381
#define IDR_FLARE_SLOT_8 382
#define IDR_FLARE_SLOT_9 383
#define IDR_FLARE_SLOT_10 384
#define IDR_FLARE_SLOT_11 385
#define IDR_FLARE_SLOT_12 386
#define IDR_FLARE_SLOT_13 387
#define IDR_FLARE_SLOT_14 388
#define IDR_FLARE_SLOT_15 389

/* The sky and the planet: maps, meshes and the planet's shader text. */
#define IDR_SKY_MAP 400
#define IDR_PLANET_COLOUR_MAP 410
#define IDR_PLANET_COLOUR_MAP_LARGE 411
#define IDR_PLANET_NORMAL_MAP 412
#define IDR_PLANET_FLOW_MAP 414
#define IDR_PLANET_DETAIL_MAP 416
#define IDR_PLANET_SHADERS 420
#define IDR_SKY_MESH 500
#define IDR_PLANET_MESH 501

#endif
