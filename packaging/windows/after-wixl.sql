-- What wixl cannot write itself, set by scripts/make-msi.sh once the database has code page 936:
-- one statement a line, run in turn by msibuild -q, @VERSION@ and @UPGRADE_CODE@ filled in.
-- The package's texts in Chinese and English.
UPDATE `Property` SET `Value` = '中控设置 ccu-config' WHERE `Property` = 'ProductName'
UPDATE `Property` SET `Value` = '经 RS-232 串口设置教室中控 / Sets up a classroom central-control unit over RS-232' WHERE `Property` = 'ARPCOMMENTS'
UPDATE `Shortcut` SET `Name` = '中控设置 ccu-config', `Description` = '经 RS-232 串口设置教室中控 / Sets up a classroom central-control unit over RS-232' WHERE `Shortcut` = 'StartMenuShortcut'
UPDATE `LaunchCondition` SET `Description` = '已安装更新版本的中控设置 ccu-config。A newer version of ccu-config is already installed.' WHERE `Condition` = 'NOT WIX_DOWNGRADE_DETECTED'
-- A package of the version installed replaces it too (a rebuilt release): 1 migrates the features,
-- 512 takes the upper version itself in; without it the two would stand side by side. Attributes is
-- part of the table's key, so the row is made anew.
DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'
INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('@UPGRADE_CODE@', '@VERSION@', 513, 'WIX_UPGRADE_DETECTED')
