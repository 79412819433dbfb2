#!/usr/bin/env python3
"""Generates the localisation source data/texts/texts.tsv and client/ui/framework/TextIdx.h.

The key order is fixed: the 739 ids the client names by number (with filler keys at the unnamed
ids), then every key the client, the tables and the view templates use by name only. The texts
come from data/texts/lang/<LANG>.txt ("key = text" lines; "\\n" is a line break); English must have
every key, ALL.txt holds the texts that read the same in every language, and the other languages
fall back to English where they have no line. The generated part of data/texts/README.md says,
per language, how many texts are translated, which ids still fall back to English, and which
texts read as in English on purpose (a language line, or an ALL.txt line, whose text is the
English one); `qeltexts check --english` reads that list and fails on any other text that
shows English.

    python3 tools/gen_texts.py

Python 3 standard library only.
"""

import csv
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEXT_SRC = os.path.join(ROOT, "data", "texts", "lang")
TABLES = os.path.join(ROOT, "data", "tables")
UI = os.path.join(ROOT, "data", "ui")
OUT_TSV = os.path.join(ROOT, "data", "texts", "texts.tsv")
OUT_README = os.path.join(ROOT, "data", "texts", "README.md")
OUT_IDX = os.path.join(ROOT, "client", "ui", "framework", "TextIdx.h")

LANGS = ["EN", "SP", "PT", "THAI", "VN", "KR", "RU", "JP", "FR", "IT", "GM", "CN", "TCN"]
LANG_NAMES = {"EN": "English", "SP": "Spanish", "PT": "Portuguese", "THAI": "Thai", "VN": "Vietnamese",
              "KR": "Korean", "RU": "Russian", "JP": "Japanese", "FR": "French", "IT": "Italian",
              "GM": "German", "CN": "Simplified Chinese", "TCN": "Traditional Chinese"}
NAMED_COUNT = 739
FILLER = "Unused_%d"
NAMED = [
    'BG_Label_Version', 'BG_GameTitle_01', 'BG_GameTitle_02', 'BG_Label_Copyright', 'NewAccount_Title',  # 0
    'NewAccount_Desc', 'NewAccount_NameLimit', 'News_Register', 'MsgBox_Title', 'MsgBox_ComingSoon',  # 5
    'MsgBox_Oops', 'MsgBox_Disconnect', 'MsgBox_JoinBattleFailed', 'MsgBox_CreatRoomFailed', 'MsgBox_JoinRoomFailed',  # 10
    'MsgBox_WrongName', 'MsgBox_NoFriendOnline', 'MsgBox_NoFriendBattle', 'MsgBox_CreatorClosed', 'MsgBox_LeaveRoom',  # 15
    'MsgBox_ServerMaintain_Title', 'MsgBox_ServerMaintain_Desc1', 'MsgBox_ServerMaintain_Desc2', 'MsgBox_ServerMaintain_Desc3', 'MsgBox_ServerMaintain_Desc4',  # 20
    'MsgBox_NewVersion_Title', 'MsgBox_NewVersion_Desc', 'CommonBTN_Yes', 'CommonBTN_No', 'CommonBTN_Return',  # 25
    'Common_Victory', 'Common_Defeate', 'MainUI_Shop', 'MainUI_Units', 'MainUI_Play',  # 30
    'MainUI_Battle', 'MainUI_Social', 'MainUI_Events', 'MainUI_News', 'MainUI_FriendlyBattle',  # 35
    'MainUI_BattleDesc', 'MainUI_Practice', 'MainUI_Leadboard', 'Units_Rarity', 'Units_Rarity_1',  # 40
    'Units_Rarity_2', 'Units_Rarity_3', 'Units_Rarity_4', 'Units_Rarity_5', 'Units_Species',  # 45
    'Units_Class', 'Units_HP', 'Units_Attack', 'Units_Armor', 'Units_Magic',  # 50
    'Units_Aspd', 'Units_Range', 'Setting_Title', 'Setting_PlayerID', 'Setting_Music',  # 55
    'Setting_SFX', 'Setting_ON', 'Setting_OFF', 'Setting_Language', 'Setting_Language_English',  # 60
    'Setting_GooglePlay', 'Setting_Device', 'Setting_Facebook', 'Setting_Credits', 'Setting_TermsOfSevice',  # 65
    'Setting_Privacy', 'Setting_GooglePlay_Alert', 'Setting_GooglePlay_AlertDesc', 'Setting_Facebook_Alert', 'Setting_Connet',  # 70
    'Setting_Conneted', 'Setting_SafeguardMsg', 'Social_Friends', 'Social_NoFriends', 'Social_SearchFriends',  # 75
    'Social_Request', 'Social_MyID', 'Social_Copy', 'Social_Search', 'Social_SearcHint',  # 80
    'Social_Recommendations', 'Social_WrongUID', 'Social_Add_Friend', 'Unit_Info_Common', 'Unit_Info_Uncommon',  # 85
    'Unit_Info_Rare', 'Unit_Info_Epic', 'Unit_Info_Legendary', 'Unit_Info_Stars', 'RankPopup_Title',  # 90
    'RankPopup_Tips', 'Battle_Rejoin_Title', 'Battle_Rejoin_Desc', 'Battle_Connecting', 'BattleGold_Info_Title',  # 95
    'BattleGold_Info_Base', 'BattleGold_Info_Winning', 'BattleGold_Info_Interest', 'BattleGold_Info_WinStreak', 'BattleGold_Info_LossStreak',  # 100
    'BattleGold_Info_Desc', 'BattleMsg_NoItem', 'BattleMsg_PREPARE', 'BattleMsg_BATTLESTART', 'BattleMsg_NoGold',  # 105
    'BattleMsg_NoBenchSlot', 'BattleMsg_CantEquip', 'BattleMsg_ShopDropRate', 'BattleMsg_LockedStore', 'Battle_Capacity',  # 110
    'Battle_EXP', 'Battle_Quit_BTN', 'Battle_Quit_Desc', 'Battle_5Streak', 'Battle_10Streak',  # 115
    'Battle_FAIL', 'Battle_READY', 'Battle_SETTLE', 'Battle_GO', 'Battle_ROUND',  # 120
    'Battle_Rnd', 'Battle_Spectator', 'Battle_YouDie', 'Battle_Item_Capacity', 'Battle_Item_Equip',  # 125
    'Battle_Exit_BTN', 'Battle_UnitWin', 'Battle_UnitWinner', 'Battle_OpponentWin', 'Battle_YouWin',  # 130
    'Battle_VS', 'Battle_TopBar_Back', 'Battle_TopBar_DPS', 'Battle_TopBar_HP', 'Battle_FinishMsg',  # 135
    'Battle_Result_Player', 'Battle_Result_Round', 'Battle_Result_Won', 'Battle_Result_Lose', 'Battle_Result_Trophy',  # 140
    'Battle_Result_Rewards', 'Battle_Result_1', 'Battle_Result_2', 'Battle_Result_3', 'Battle_Result_4',  # 145
    'Battle_Result_5', 'Battle_Result_6', 'Battle_Result_7', 'Battle_Result_8', 'FriendlyBattle_Online',  # 150
    'FriendlyBattle_Lobby', 'FriendlyBattle_Chat', 'FriendlyBattle_FriendList', 'FriendlyBattle_JoinRoom', 'FriendlyBattle_Go_BTN',  # 155
    'FriendlyBattle_Ready', 'FriendlyBattle_Invite', 'FriendlyBattle_Invited', 'FriendlyBattle_Warnning_Title', 'FriendlyBattle_Warnning_Desc',  # 160
    'Friend_RemoveCheck', 'FriendlyBattle_Wating', 'FriendlyBattle_InviteMsg', 'FriendlyBattle_StartBattleMsg', 'FriendlyBattle_FriendBattle',  # 165
    'FriendlyBattle_Tips', 'FriendlyBattle_NPC4', 'FriendlyBattle_NPC6', 'FriendlyBattle_NPC8', 'Friend_ChatMsg',  # 170
    'League1_Name', 'League2_Name', 'League3_Name', 'League4_Name', 'League5_Name',  # 175
    'League6_Name', 'League7_Name', 'League8_Name', 'Profile_Title', 'Profile_ChangeAvatar_BTN',  # 180
    'Profile_ChangeName_BTN', 'Profile_Log_Trophy', 'Profile_Log_HighestTrophy', 'Profile_Log_Favorite', 'NeutralRound_1',  # 185
    'NeutralRound_2', 'NeutralRound_5', 'NeutralRound_10', 'NeutralRound_15', 'NeutralRound_20',  # 190
    'NeutralRound_25', 'NeutralRound_30', 'NeutralRound_35', 'NeutralRound_40', 'Item_Name_1001',  # 195
    'Item_Name_1002', 'Item_Name_1003', 'Item_Name_1004', 'Item_Name_1005', 'Item_Name_1006',  # 200
    'Item_Name_1007', 'Item_Name_1008', 'Item_Name_1009', 'Item_Name_1010', 'Item_Name_1011',  # 205
    'Item_Name_1012', 'Item_Name_2001', 'Item_Name_2002', 'Item_Name_2003', 'Item_Name_2004',  # 210
    'Item_Name_2005', 'Item_Name_2006', 'Item_Name_2007', 'Item_Name_3001', 'Item_Name_3002',  # 215
    'Item_Name_3003', 'Item_Name_3004', 'Item_Name_3005', 'Item_Name_3006', 'Item_Name_4001',  # 220
    'Item_Name_4002', 'Item_Name_4003', 'Item_Name_4004', 'Item_Name_4005', 'Item_Name_4006',  # 225
    'Item_Desc_1001', 'Item_Desc_1002', 'Item_Desc_1003', 'Item_Desc_1004', 'Item_Desc_1005',  # 230
    'Item_Desc_1006', 'Item_Desc_1007', 'Item_Desc_1008', 'Item_Desc_1009', 'Item_Desc_1010',  # 235
    'Item_Desc_1011', 'Item_Desc_1012', 'Item_Desc_2001', 'Item_Desc_2002', 'Item_Desc_2003',  # 240
    'Item_Desc_2004', 'Item_Desc_2005', 'Item_Desc_2006', 'Item_Desc_2007', 'Item_Desc_3001',  # 245
    'Item_Desc_3002', 'Item_Desc_3003', 'Item_Desc_3004', 'Item_Desc_3005', 'Item_Desc_3006',  # 250
    'Item_Desc_4001', 'Item_Desc_4002', 'Item_Desc_4003', 'Item_Desc_4004', 'Item_Desc_4005',  # 255
    'Item_Desc_4006', 'Unit_Name_1001', 'Unit_Name_1002', 'Unit_Name_1003', 'Unit_Name_1004',  # 260
    'Unit_Name_1005', 'Unit_Name_1006', 'Unit_Name_1007', 'Unit_Name_1008', 'Unit_Name_1009',  # 265
    'Unit_Name_1010', 'Unit_Name_1011', 'Unit_Name_1012', 'Unit_Name_1013', 'Unit_Name_1014',  # 270
    'Unit_Name_1015', 'Unit_Name_1016', 'Unit_Name_1017', 'Unit_Name_1018', 'Unit_Name_1019',  # 275
    'Unit_Name_1020', 'Unit_Name_1021', 'Unit_Name_1022', 'Unit_Name_1023', 'Unit_Name_1024',  # 280
    'Unit_Name_1025', 'Unit_Name_1026', 'Unit_Name_1027', 'Unit_Name_1028', 'Unit_Name_1029',  # 285
    'Unit_Name_1030', 'Unit_Name_1031', 'Unit_Name_1032', 'Unit_Name_1033', 'Unit_Name_1034',  # 290
    'Unit_Name_1035', 'Unit_Name_1036', 'Unit_Name_1037', 'Unit_Name_2001', 'Unit_Name_2002',  # 295
    'Unit_Name_2003', 'Unit_Name_2004', 'Unit_Name_2005', 'Unit_Name_2006', 'Unit_Name_2007',  # 300
    'Unit_Name_2008', 'Unit_Name_2009', 'Unit_Name_2010', 'Unit_Name_2011', 'Unit_Name_2012',  # 305
    'Unit_Name_2013', 'Unit_Name_2014', 'Unit_Name_2015', 'Unit_Name_2016', 'Unit_Name_2017',  # 310
    'Unit_Name_2018', 'Unit_Name_2019', 'Unit_Name_2020', 'Unit_Name_2021', 'Unit_Name_2022',  # 315
    'Unit_Name_2023', 'Unit_Name_2024', 'Unit_Name_2025', 'Unit_Name_2026', 'Unit_Name_2027',  # 320
    'Unit_Name_2028', 'Unit_Name_2029', 'Unit_Name_2030', 'Unit_Name_2031', 'Unit_Name_2032',  # 325
    'Unit_Name_2033', 'Unit_Name_10001', 'Unit_Name_10011', 'Unit_Name_10012', 'Unit_Name_10021',  # 330
    'Unit_Name_10022', 'Unit_Name_10031', 'Unit_Name_10032', 'Unit_Name_10041', 'Unit_Name_10042',  # 335
    'Unit_Name_10051', 'Unit_Name_10052', 'Unit_Name_10061', 'Unit_Name_10062', 'Unit_Name_10071',  # 340
    'Unit_Name_10081', 'Unit_Name_10082', 'Unit_Name_10091', 'Unit_Name_10101', 'Unit_Quote_2001',  # 345
    'Unit_Quote_2002', 'Unit_Quote_2003', 'Unit_Quote_2004', 'Unit_Quote_2005', 'Unit_Quote_2006',  # 350
    'Unit_Quote_2007', 'Unit_Quote_2008', 'Unit_Quote_2009', 'Unit_Quote_2010', 'Unit_Quote_2011',  # 355
    'Unit_Quote_2012', 'Unit_Quote_2013', 'Unit_Quote_2014', 'Unit_Quote_2015', 'Unit_Quote_2016',  # 360
    'Unit_Quote_2017', 'Unit_Quote_2018', 'Unit_Quote_2019', 'Unit_Quote_2020', 'Unit_Quote_2021',  # 365
    'Unit_Quote_2022', 'Unit_Quote_2023', 'Unit_Quote_2024', 'Unit_Quote_2025', 'Unit_Quote_2026',  # 370
    'Unit_Quote_2027', 'Unit_Quote_2028', 'Unit_Quote_2029', 'Unit_Quote_2030', 'Unit_Quote_2031',  # 375
    'Unit_Quote_2032', 'Unit_Quote_2033', 'Unit_Title_2001', 'Unit_Title_2002', 'Unit_Title_2003',  # 380
    'Unit_Title_2004', 'Unit_Title_2005', 'Unit_Title_2006', 'Unit_Title_2007', 'Unit_Title_2008',  # 385
    'Unit_Title_2009', 'Unit_Title_2010', 'Unit_Title_2011', 'Unit_Title_2012', 'Unit_Title_2013',  # 390
    'Unit_Title_2014', 'Unit_Title_2015', 'Unit_Title_2016', 'Unit_Title_2017', 'Unit_Title_2018',  # 395
    'Unit_Title_2019', 'Unit_Title_2020', 'Unit_Title_2021', 'Unit_Title_2022', 'Unit_Title_2023',  # 400
    'Unit_Title_2024', 'Unit_Title_2025', 'Unit_Title_2026', 'Unit_Title_2027', 'Unit_Title_2028',  # 405
    'Unit_Title_2029', 'Unit_Title_2030', 'Unit_Title_2031', 'Unit_Title_2032', 'Unit_Title_2033',  # 410
    'SkillName_BladeFury', 'SkillName_PlasmaField', 'SkillName_WildAxes', 'SkillName_Ravage', 'SkillName_Doom',  # 415
    'SkillName_MoonGlaive', 'SkillName_StaticStorm', 'SkillName_GhostShip', 'SkillName_RequiemOfSouls', 'SkillName_PlagueWard',  # 420
    'SkillName_WalrusPunch', 'SkillName_Toss', 'SkillName_Bloodlust', 'SkillName_IllusoryOrb', 'SkillName_ChainFrost',  # 425
    'SkillName_Fervor', 'SkillName_WaveForm', 'SkillName_BurrowStrike', 'SkillName_Assassinate', 'SkillName_Hex',  # 430
    'SkillName_BerserkersCall', 'SkillName_ManaBreak', 'SkillName_ShurikenToss', 'SkillName_ChaosBolt', 'SkillName_ArcaneAura',  # 435
    'SkillName_RemoteMines', 'SkillName_StoneGaze', 'SkillName_Marksmanship', 'SkillName_ScreamOfPain', 'SkillName_CorrosiveHaze',  # 440
    'SkillName_CallDown', 'SkillName_LagunaBlade', 'SkillName_ViperStrike', 'SkillName_HeatSeekingMissile', 'SkillName_PowerShot',  # 445
    'SkillName_Illuminate', 'SkillName_WhirlingDeath', 'SkillName_MidnightPulse', 'SkillName_ChemicalRage', 'SkillName_Refraction',  # 450
    'SkillName_SmokeScreen', 'SkillDesc_BladeFury', 'SkillDesc_PlasmaField', 'SkillDesc_WildAxes', 'SkillDesc_Ravage',  # 455
    'SkillDesc_Doom', 'SkillDesc_MoonGlaive', 'SkillDesc_StaticStorm', 'SkillDesc_GhostShip', 'SkillDesc_RequiemOfSouls',  # 460
    'SkillDesc_PlagueWard', 'SkillDesc_WalrusPunch', 'SkillDesc_Toss', 'SkillDesc_Bloodlust', 'SkillDesc_IllusoryOrb',  # 465
    'SkillDesc_ChainFrost', 'SkillDesc_Fervor', 'SkillDesc_WaveForm', 'SkillDesc_BurrowStrike', 'SkillDesc_Assassinate',  # 470
    'SkillDesc_Hex', 'SkillDesc_BerserkersCall', 'SkillDesc_ManaBreak', 'SkillDesc_ShurikenToss', 'SkillDesc_ChaosBolt',  # 475
    'SkillDesc_ArcaneAura', 'SkillDesc_RemoteMines', 'SkillDesc_StoneGaze', 'SkillDesc_Marksmanship', 'SkillDesc_ScreamOfPain',  # 480
    'SkillDesc_CorrosiveHaze', 'SkillDesc_CallDown', 'SkillDesc_LagunaBlade', 'SkillDesc_ViperStrike', 'SkillDesc_HeatSeekingMissile',  # 485
    'SkillDesc_PowerShot', 'SkillDesc_Illuminate', 'SkillDesc_WhirlingDeath', 'SkillDesc_MidnightPulse', 'SkillDesc_ChemicalRage',  # 490
    'SkillDesc_Refraction', 'SkillDesc_SmokeScreen', 'SpecName_Demon', 'SpecName_Voodoo', 'SpecName_Beast',  # 495
    'SpecName_Troll', 'SpecName_Feline', 'SpecName_Angel', 'SpecName_Dragon', 'SpecName_Dwarf',  # 500
    'SpecName_Faceless', 'SpecName_Elf', 'SpecName_Human', 'SpecName_Homunculi', 'SpecName_Undead',  # 505
    'SpecDesc_Demon0', 'SpecDesc_Voodoo0', 'SpecDesc_Voodoo1', 'SpecDesc_Voodoo2', 'SpecDesc_Beast0',  # 510
    'SpecDesc_Beast1', 'SpecDesc_Beast2', 'SpecDesc_Troll0', 'SpecDesc_Troll1', 'SpecDesc_Troll2',  # 515
    'SpecDesc_Troll3', 'SpecDesc_Feline0', 'SpecDesc_Feline1', 'SpecDesc_Feline2', 'SpecDesc_Angel0',  # 520
    'SpecDesc_Angel1', 'SpecDesc_Angel2', 'SpecDesc_Dragon0', 'SpecDesc_Dragon1', 'SpecDesc_Dwarf',  # 525
    'SpecDesc_Faceless0', 'SpecDesc_Faceless1', 'SpecDesc_Faceless2', 'SpecDesc_Elf', 'SpecDesc_Human0',  # 530
    'SpecDesc_Human1', 'SpecDesc_Human2', 'SpecDesc_Homunculi0', 'SpecDesc_Homunculi1', 'SpecDesc_Homunculi2',  # 535
    'SpecDesc_Undead', 'ClassName_DemonHunter', 'ClassName_Rogue', 'ClassName_Assassin', 'ClassName_Templar',  # 540
    'ClassName_Ranger', 'ClassName_Mage', 'ClassName_Berserker', 'ClassName_Shaman', 'ClassName_Warlock',  # 545
    'ClassName_Guardian', 'ClassDesc_DemonHunter0', 'ClassDesc_DemonHunter1', 'ClassDesc_DemonHunter2', 'ClassDesc_Rogue0',  # 550
    'ClassDesc_Rogue1', 'ClassDesc_Rogue2', 'ClassDesc_Rogue3', 'ClassDesc_Assassin0', 'ClassDesc_Assassin1',  # 555
    'ClassDesc_Assassin2', 'ClassDesc_Templar0', 'ClassDesc_Templar1', 'ClassDesc_Ranger0', 'ClassDesc_Ranger1',  # 560
    'ClassDesc_Ranger2', 'ClassDesc_Mage0', 'ClassDesc_Mage1', 'ClassDesc_Mage2', 'ClassDesc_Berserker0',  # 565
    'ClassDesc_Berserker1', 'ClassDesc_Berserker2', 'ClassDesc_Shaman0', 'ClassDesc_Shaman1', 'ClassDesc_Shaman2',  # 570
    'ClassDesc_Warlock0', 'ClassDesc_Warlock1', 'ClassDesc_Warlock2', 'ClassDesc_Guardian0', 'ClassDesc_Guardian1',  # 575
    'ClassDesc_Guardian2', 'ToolTips_1', 'ToolTips_2', 'ToolTips_3', 'ToolTips_4',  # 580
    'ToolTips_5', 'ToolTips_6', 'ToolTips_7', 'ToolTips_8', 'ToolTips_9',  # 585
    'ToolTips_10', 'ToolTips_11', 'ToolTips_12', 'ToolTips_13', 'ToolTips_14',  # 590
    'ToolTips_15', 'ToolTips_16', 'ToolTips_17', 'ToolTips_18', 'ToolTips_19',  # 595
    'ToolTips_20', 'ToolTips_21', 'ToolTips_22', 'ToolTips_23', 'ToolTips_24',  # 600
    'ToolTips_25', 'ToolTips_26', 'ToolTips_27', 'ToolTips_28', 'DailyMaxEarn',  # 605
    'Battle_01', 'Lobby_wait', 'Units_Melee', 'Tutorial', 'Tutorial_1',  # 610
    'Tutorial_1_1', 'Tutorial_Next', 'Tutorial_2', 'Tutorial_3', 'Tutorial_4',  # 615
    'Tutorial_5', 'Tutorial_Play', 'Tutorial_Show', 'MsgBox_UnabletoJoin', 'Sell',  # 620
    'Statistics', 'Gaunlet_enterGaunlet', 'Gaunlet_Masterlevel', 'Gaunlet_Fixthefight', 'Gaunlet_Refresh',  # 625
    'Gaunlet_Title', 'Gaunlet_button', 'Gaunlet_CD', 'Gaunlet_fixbutton', 'Rank_CD',  # 630
    'Rank_CD1', 'Rank_rule', 'Rank_playerprofile', 'Rank_win', 'Rank_TOP3',  # 635
    'Rank_Highest', 'Rank_Vantar', 'Rank_Deck', 'MailUI_Mail', 'MailUI_Date_Of_Delivery',  # 640
    'MailUI_Expiration_Time', 'MailUI_Delete_Read_Mail', 'MailUI_Collect_All', 'MailUI_Reward', 'MailUI_Collect',  # 645
    'MailUI_Delete_Success', 'MailUI_Collect_Success', 'MailUI_Collect_All_No_Reward', 'MailUI_Delete_Read_Mail_No_Read_Mail', 'MailUI_Ok',  # 650
    'Player_lv_up', 'Player_Luckydraw', 'Play_congratulation', 'Play_Draw', 'Play_Sorry',  # 655
    'Play_nexttime', 'WeeklyMaxEarn', 'Rank_1', 'Rank_2', 'Gauntlet_Nomoney',  # 660
    'Gauntlet_Confirmation_upgrade', 'Gauntlet_Confirmation_money', 'Gauntlet_Maxlevel', 'Gauntlet_fix_choice', 'Player_lv_max',  # 665
    'Base_quit_title', 'Base_quitthegame', 'Gauntlet_cd_2', 'Gaunlet_enterGaunlet_title', 'Gaunlet_Masterlevel_title',  # 670
    'Gaunlet_Refresh_title', 'Battle_TeamLevelUp', 'Rank_Season', 'Battle_reward', 'Add_friends_request',  # 675
    'Add_friends_failed', 'First_System_Mail_Title', 'First_System_Mail_Content', None, None,  # 680
    None, None, None, None, None,  # 685
    None, 'Language_EN', 'Language_SP', 'Language_PT', 'Language_Thai',  # 690
    'Language_VN', 'Language_KR', 'Language_Warning', 'BattleResult_1', 'BattleResult_2',  # 695
    'BattleResult_3', 'BattleResult_4', 'BattleResult_5', 'BattleResult_6', 'BattleResult_7',  # 700
    'BattleResult_8', 'Error_MSG_AccountNotExist', 'Push_Title', 'Push_GemReset_Desc', 'Push_SeasonReset_Desc',  # 705
    'Reputation_title', 'Reputation_pls', 'Reputation_no', 'Reputation_yes', 'Pvp_twoplayer',  # 710
    'Gauntlet_Nomoney_Desc', 'Allow_push', 'Allow_open', 'Allow_close', 'Push_details',  # 715
    'Push_allow', 'Push_Donnot', 'MainUI_State', 'Play_draw_unlock', None,  # 720
    None, None, 'ChangeName_Name', 'News_JoinDiscord', 'News_Discord_Title',  # 725
    'MainUI_UnlockSkin', 'Gauntlet_upgrade', 'Language_RU', 'Language_JP', 'Rank_reset',  # 730
    'UI_reportbug', 'Tutorial_Previous', 'pushBTN_Yes', 'MsgBox_NewVersion_SDesc',
]

# Keys the client reads by name only (the login's error title, the home view's note that a random
# room falls back to practice, the settings' names of the languages the named ids lack, the item
# choice's titles).
BY_NAME = ["Error_Title", "MsgBox_NoRoomService", "Language_FR", "Language_IT", "Language_GM", "Language_CN",
           "Language_TCN", "ChooseItem_Title", "ChooseItem_NoRewards"]


def table_rows(name):
    with open(os.path.join(TABLES, name + ".tsv"), encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
    header = rows[0]
    return [dict(zip(header, r)) for r in rows[1:]]


def table_keys():
    """Every text key the tables name, in a stable order (the same rules as `qeltexts check`)."""
    keys = []
    for r in table_rows("tUnit"):
        keys.append(r["Name"])
    for uid in sorted({int(r["Id"]) for r in table_rows("tUnit")}):
        if uid < 10000:
            keys += ["Unit_Title_%d" % uid, "Unit_Quote_%d" % uid]
    for r in table_rows("tSkill"):
        keys += [r["Name"], r["Describe"], r["TipsName"], r["TipsDesc"]]
    for r in table_rows("tItems"):
        keys += [r["NameId"], r["DesId"]]
    for r in table_rows("tSynergy"):
        keys.append(r["Name"])
        tiers = 0
        for t in (1, 2, 3):
            if int(r["Tier%dNum" % t] or 0) > 0:
                tiers = t
        keys += [r["Desc"] + str(i) for i in range(tiers + 1)]
    for name, col in (("tLeague", "Name"), ("tAvatar", "Name"), ("tPayment", "Name")):
        keys += [r[col] for r in table_rows(name)]
    return keys


def template_keys():
    keys = []

    def walk(node):
        for c in node.get("components", []):
            if c.get("type") == "UILTxt":
                keys.append(c["key"])
        for k in node.get("children", []):
            walk(k)

    # The folder's own files first, then its subfolders' in name order.
    folders = []
    for root, dirs, _ in os.walk(UI):
        dirs.sort()
        folders.append(root)
    for folder in folders:
        for fn in sorted(os.listdir(folder)):
            if fn.endswith(".json"):
                with open(os.path.join(folder, fn), encoding="utf-8") as f:
                    doc = json.load(f)
                for node in doc.get("templates", {}).values():
                    walk(node)
    return keys


def all_keys():
    keys = [n if n else FILLER % i for i, n in enumerate(NAMED)]
    assert len(keys) == NAMED_COUNT
    seen = set(keys)
    for k in BY_NAME + table_keys() + template_keys():
        if k and k not in seen:
            seen.add(k)
            keys.append(k)
    return keys


def read_texts(lang):
    path = os.path.join(TEXT_SRC, lang + ".txt")
    texts = {}
    with open(path, encoding="utf-8") as f:
        for no, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            if " = " not in line:
                sys.exit("%s:%d: expected \"key = text\"" % (path, no))
            key, text = line.split(" = ", 1)
            key = key.strip()
            if key in texts:
                sys.exit("%s:%d: key %s given twice" % (path, no, key))
            texts[key] = text.replace("\\n", "\n")
    return texts


def tsv_cell(s):
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def ranges(ids):
    out, start, prev = [], None, None
    for i in ids:
        if start is None:
            start = prev = i
        elif i == prev + 1:
            prev = i
        else:
            out.append((start, prev))
            start = prev = i
    if start is not None:
        out.append((start, prev))
    return ", ".join(str(a) if a == b else "%d-%d" % (a, b) for a, b in out)


def write_if_changed(path, text):
    """Writes the file only when its text changes, so that a rerun leaves the build up to date."""
    try:
        with open(path, encoding="utf-8", newline="") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def main():
    keys = all_keys()
    index = {k: i for i, k in enumerate(keys)}
    texts = {lang: read_texts(lang) for lang in LANGS}
    common = read_texts("ALL")
    for lang in LANGS[1:]:
        for k, v in common.items():
            texts[lang].setdefault(k, v)
    en = texts["EN"]
    missing = [k for k in keys if k not in en and not k.startswith("Unused_")]
    if missing:
        sys.exit("English has no text for: " + ", ".join(missing))
    for lang in LANGS:
        unknown = [k for k in texts[lang] if k not in index]
        if unknown:
            sys.exit("%s names keys that do not exist: %s" % (lang, ", ".join(unknown)))

    tsv = ["key\t" + "\t".join(LANGS) + "\n"]
    for k in keys:
        row = [k] + [texts[lang].get(k, en.get(k, "")) for lang in LANGS]
        tsv.append("\t".join(tsv_cell(c) for c in row) + "\n")
    write_if_changed(OUT_TSV, "".join(tsv))

    idx = ["// The ids of the localised texts the client names by number; generated by\n"
           "// tools/gen_texts.py from the key header's order (do not edit).\n"
           "#pragma once\n\n"
           "// X(name, id) for every named id.\n"
           "#define QEL_TEXT_IDX_LIST(X) \\\n"]
    for i, n in enumerate(NAMED):
        if n:
            idx.append("  X(%s, %d) \\\n" % (n, i))
    idx.append("\n\nclass TextIdx {\n public:\n#define QEL_TEXT_IDX_CONSTANT(name, id) static constexpr int name = id;\n"
               "  QEL_TEXT_IDX_LIST(QEL_TEXT_IDX_CONSTANT)\n#undef QEL_TEXT_IDX_CONSTANT\n};\n")
    write_if_changed(OUT_IDX, "".join(idx))

    # The README keeps its own text above the generated list. The list's form is read back by
    # `qeltexts check --english`: a bullet naming `TEXT_<LANG>` (or `lang/ALL.txt`, for every
    # language) keeps the keys written in backticks after its "`): " as in English on purpose.
    marker = "<!-- generated by tools/gen_texts.py: untranslated texts -->"
    with open(OUT_README, encoding="utf-8") as f:
        head = f.read().split(marker)[0]
    total = sum(1 for k in keys if not k.startswith("Unused_"))

    def kept(ks, lookup):
        for k in ks:
            if "`" in k or "`" in en[k]:
                sys.exit("%s: a backtick would break the README's list" % k)
        return ", ".join("`%s` (%s)" % (k, lookup[k].replace("\n", " ")) for k in ks)

    common_same = [k for k in keys if k in common and common[k] == en.get(k)]
    gaps = {}
    for lang in LANGS[1:]:
        gaps[lang] = [index[k] for k in keys if k not in texts[lang] and not k.startswith("Unused_")]
    untranslated = sum(len(g) for g in gaps.values())
    lines = [marker, ""]
    if untranslated:
        lines.append("%d texts of the twelve other languages still show English (by id below)." % untranslated)
    else:
        lines.append("Every language has all %d texts." % total)
    lines += ["A text that reads as in English on purpose (a name, a brand, a number, a word the language",
              "shares with English) is listed here with its text; `qeltexts check --english` fails on",
              "any other text that shows English.", ""]
    if common_same:
        lines.append("- Every language (`lang/ALL.txt`): %s." % kept(common_same, en))
    for lang in LANGS[1:]:
        own = read_texts(lang)
        same = [k for k in keys if k in own and own[k] == en.get(k)]
        line = "- %s (`TEXT_%s`): %d of %d texts translated" % (LANG_NAMES[lang], lang, total - len(gaps[lang]), total)
        if gaps[lang]:
            line += "; ids still in English: %s" % ranges(gaps[lang])
        line += "; the same as in English on purpose: %s." % (kept(same, en) if same else "none")
        lines.append(line)
    write_if_changed(OUT_README, head + "\n".join(lines) + "\n")
    print("%d keys (%d named ids, %d by name only); %d English texts" % (len(keys), NAMED_COUNT, len(keys) - NAMED_COUNT, len(en)))


if __name__ == "__main__":
    main()
