#pragma once

// Command ids of the main window's menus, toolbar and controls.
enum MainCommand : int {
    kCmLoadButton = 101,
    kCmLoadDeleteButton = 102,
    kCmDispatchButton = 103,
    kCmDoneButton = 104,
    kCmWordButton = 105,
    kCmDockButton = 300,

    kCmFileDispatch = 1001,
    kCmFileDone = 1002,
    kCmFileDelete = 1003,
    kCmFileLoad = 1004,
    kCmFileRecover = 1005,
    kCmFileLoadDelete = 1006,
    kCmFileSave = 1007,
    kCmFileLoadCd = 1008,
    kCmSettings = 1010,
    kCmDockAudioCable = 1030,
    kCmDockFileTransfer = 1031,
    kCmOpenAttachments = 1033,
    kCmAttachFiles = 1034,
    kCmForward = 1035,
    kCmLoadNow = 1036,
    kCmExit = 1099,

    kCmPlay = 2001,
    kCmStop = 2003,
    kCmStart = 2011,
    kCmRewind = 2012,
    kCmFastForward = 2013,
    kCmEnd = 2014,
    kCmPlayReal = 2031,
    kCmPlayFast = 2032,
    kCmPlaySlow = 2033,

    kCmCut = 4010,
    kCmCopy = 4011,
    kCmPaste = 4012,
    kCmCopyAll = 4013,
    kCmInsertFirst = 4021,    // .. 4024: time, sender's name, email, details
    kCmCopyItemFirst = 4031,  // .. 4034
    kCmWordDefault = 4080,
    kCmWordMenu = 4081,
    kCmShowTypePadContext = 4090,

    kCmBookmarkSet = 5001,
    kCmBookmarkGoto = 5002,
    kCmBookmarkPrevious = 5011,
    kCmBookmarkNext = 5012,
    kCmBookmarkOpenList = 5013,

    kCmShowButtonFirst = 6011,  // .. 6018: bit 1 .. 128 of "showbuttons"
    kCmShowTypePad = 6021,
    kCmTopMost = 6031,
    kCmShowMc = 6041,

    kCmHelpContents = 9001,
    kCmAbout = 9002,
    kCmInternetFirst = 9010,
    kCmInternetLast = 9025,
    kCmWordDocumentFirst = 10000,  // + the template's index
    kCmWordDocumentLast = 10999,
};

// The bit of "showbuttons" that shows "Load Now", while an incoming source is configured.
inline constexpr unsigned kShowLoadNowBit = 128;

// Control ids of the main window.
enum MainControl : int {
    kIdToolbar = 89,
    kIdFilesList = 100,
    kIdControlGroup = 200,
    kIdLevel = 251,
    kIdTime = 252,
    kIdPosition = 253,
    kIdVolumeGroup = 270,
    kIdVolume = 271,
    kIdSpeedLabel = 280,
    kIdSpeed = 281,
    kIdTypePad = 400,
    kIdStatusBar = 800,
    kIdLoadProgress = 801,
};
