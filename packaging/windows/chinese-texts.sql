-- The package's texts in Chinese and English, set after wixl (scripts/build-windows.sh) once the
-- database has code page 936: one statement a line, run in turn by msibuild -q.
UPDATE `Property` SET `Value` = '中控设置 ccu-config' WHERE `Property` = 'ProductName'
UPDATE `Property` SET `Value` = '经 RS-232 串口设置教室中控 / Sets up a classroom central-control unit over RS-232' WHERE `Property` = 'ARPCOMMENTS'
UPDATE `Shortcut` SET `Name` = '中控设置 ccu-config', `Description` = '经 RS-232 串口设置教室中控 / Sets up a classroom central-control unit over RS-232' WHERE `Shortcut` = 'StartMenuShortcut'
UPDATE `LaunchCondition` SET `Description` = '已安装更新版本的中控设置 ccu-config。A newer version of ccu-config is already installed.' WHERE `Condition` = 'NOT WIX_DOWNGRADE_DETECTED'
