%%%データベース
【 データベースの作成 】
CREATE DATABASE { db_name }
  DEFAULT CHARACTER SET utf8mb4
  COLLATE utf8mb4_general_ci;

【 データベースの一覧 】
SHOW DATABASES LIKE '{ pattern }';

%%%テーブル
【 テーブルの作成 】
CREATE TABLE { table_name } (
  id INT NOT NULL AUTO_INCREMENT,
  name VARCHAR(100) NOT NULL,
  created_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

【 列の追加 】
ALTER TABLE { table_name }
  ADD COLUMN { column_name } VARCHAR(50) NULL AFTER { prev_column };

【 インデックスの作成 】
CREATE INDEX { index_name } ON { table_name } ({ column_name });

【 テーブル定義の確認 】
SHOW CREATE TABLE { table_name };
SHOW FULL COLUMNS FROM { table_name };

%%%データの検索
【 SELECT の基本 】
SELECT { column_list }
  FROM { table_name }
 WHERE { condition }
 ORDER BY { column_name }
 LIMIT 100;

【 INNER JOIN で結合 】
SELECT a.*, b.*
  FROM { table_a } a
 INNER JOIN { table_b } b ON b.{ key } = a.{ key };

【 LEFT JOIN で結合 】
SELECT a.*, b.*
  FROM { table_a } a
  LEFT JOIN { table_b } b ON b.{ key } = a.{ key }
 WHERE b.{ key } IS NULL;

【 グループ集計 】
SELECT { column_name }, COUNT(*) AS cnt
  FROM { table_name }
 GROUP BY { column_name }
HAVING COUNT(*) > 1;

%%%データの更新
【 INSERT 】
INSERT INTO { table_name } ({ column_list })
VALUES ({ value_list });

【 UPDATE と JOIN 】
UPDATE { table_a } a
 INNER JOIN { table_b } b ON b.{ key } = a.{ key }
   SET a.{ column_name } = b.{ column_name };

【 重複時の更新 】
INSERT INTO { table_name } ({ column_list })
VALUES ({ value_list })
ON DUPLICATE KEY UPDATE { column_name } = VALUES({ column_name });

%%%ユーザーと権限
【 ユーザーの作成 】
CREATE USER '{ user }'@'{ host }' IDENTIFIED BY '{ password }';
権限は <権限の付与> を参照。

【 権限の付与 】
GRANT SELECT, INSERT, UPDATE, DELETE ON { db_name }.* TO '{ user }'@'{ host }';
ユーザーがなければ先に <ユーザーの作成> を実行。

【 権限の確認 】
SHOW GRANTS FOR '{ user }'@'{ host }';

%%%ストアドルーチン
【 ストアドプロシージャの作成 】
DELIMITER //
CREATE PROCEDURE { proc_name }(IN p_id INT)
BEGIN
  SELECT * FROM { table_name } WHERE id = p_id;
END //
DELIMITER ;

【 ストアドファンクションの作成 】
DELIMITER //
CREATE FUNCTION { func_name }(p_value INT) RETURNS INT
DETERMINISTIC
BEGIN
  RETURN p_value * 2;
END //
DELIMITER ;

%%%サーバーの状態
【 実行中のスレッド 】
SHOW FULL PROCESSLIST;

【 変数の確認 】
SHOW VARIABLES LIKE '{ pattern }';
SHOW GLOBAL STATUS LIKE '{ pattern }';
